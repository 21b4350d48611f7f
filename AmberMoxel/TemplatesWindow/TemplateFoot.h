#pragma once
// The words under a template's card: how many blanks it has and how long ago it was edited
// ("2 blanks · edited yesterday"). Pure functions.
#include <string>

#include "Fill/Calendar.h"
#include "Templates/Template.h"

namespace moxel::TemplateFoot {

// "edited today", "edited yesterday", "edited 3 days ago", "edited a week ago", "edited 2 weeks
// ago", "edited in March" (with the year when it is not the year of `now`): by whole days
// between the starts of the two days in `calendar`; the month is always in English.
std::string edited(Date date, Date now, const Calendar& calendar);
// The blank count in words ("No blanks", "1 blank", "3 blanks") and, when the template's stamp
// reads as a date, how long ago it was edited, joined by " · ".
std::string line(const Template& t, Date now, const Calendar& calendar);

}  // namespace moxel::TemplateFoot
