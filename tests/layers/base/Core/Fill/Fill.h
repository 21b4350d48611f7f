#pragma once
#include "Text/Words.h"
