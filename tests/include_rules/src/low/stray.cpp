#include "cli/main.h"
