#pragma once
#include "Fill/Fill.h"
