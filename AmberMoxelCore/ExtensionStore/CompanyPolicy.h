#pragma once
// What the extension store reads of the company policy in force on this computer (delivered with
// a company's membership): whether extensions by other people are allowed
// (`communityExtensions`), and which of them may still be installed from a file
// (`allowedExtensions`). The policy itself is the team service's record.
#include "TemplateStore/TeamLink.h"
