#include "quendal-adress-etiketten-verwaltung.h"

int main() { return run_application(); }
