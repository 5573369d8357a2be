#include "app/window.h"
#include "low/low.h"
#include "cli/main.h"
