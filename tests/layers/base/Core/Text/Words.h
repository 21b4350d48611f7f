#pragma once
#include "Platform/Seam.h"
