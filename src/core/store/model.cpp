#include "store/model.h"
