#include "low/low.h"
#include <vector>
#include <QString>
#include "app/window.h"
