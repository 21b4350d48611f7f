#pragma once
// What the template store needs of the company's team service (Team/TeamService.h): the
// membership and its policy, the team templates request, the token checks and the weekly counts.
// The client itself belongs to the team folder; the store only calls it.
#include "Team/CompanyPolicy.h"
#include "Team/TeamService.h"
