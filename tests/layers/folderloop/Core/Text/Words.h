#pragma once
#include "Platform/Seam.h"
#include "Fill/Fill.h"
