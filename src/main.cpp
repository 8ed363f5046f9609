#include "application.h"

int main() { return run_application(); }
