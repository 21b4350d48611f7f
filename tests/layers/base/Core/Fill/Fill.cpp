#include "Fill/Fill.h"

#include <string>
