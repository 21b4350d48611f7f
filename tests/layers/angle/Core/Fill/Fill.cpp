#include "Fill/Fill.h"

#include <string>
#include <Text/Words.h>
