#include "mid/mid.h"
#include "low/low.h"
#include <CLI/CLI.hpp>
#  include "app/window.h"
