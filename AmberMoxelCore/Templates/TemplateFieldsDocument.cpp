// The field schema the core carries (library/schema/fields.json): every field a template can hold.
#include "Templates/TemplateFields.h"

namespace moxel {

// Hands the schema to the rest of the struct as one constant string of JSON, with no file read at
// run time. The literal has static storage, so the pointer stays valid for the whole run, nobody
// frees it, and threads can read it at the same time. It is private, so code outside the struct
// gets the schema through the decoded value that list() returns. The compiler sees only text here:
// a missing comma or a misspelt key still builds, and shows up only when the document is decoded
// on first use, where a failure stops the program.
const char* TemplateFields::document() {
    // The raw literal ends only at a parenthesis followed by json and a quote, so the text must
    // not contain that sequence. Backslashes pass through untouched: the \n in "4 Mill
    // Lane\nFernhill" stays two characters until the JSON decoder makes it a line break. Curly
    // apostrophes make the text non-ASCII, so it must be compiled as UTF-8 to remain valid JSON.
    // Date and time examples all count from the sample's "now", so changing that means reworking
    // them: from Saturday 17 October, "+5 business days" skips Sunday, counts Monday 19 as one and
    // reaches Friday 23.
    return R"json({
  "about": "Every field a template can hold: what Moxel fills in by itself when the template is used, as against a blank, which the writer types each time. The app reads this file (the Core carries it), moxel-pack checks library packs against it, and the admin page keeps a copy. How a field is written, and what each part of this file means: library/schema/README.md.",
  "version": 1,
  "sample": {
    "about": "The examples are for Ned Farrow at Fernhill, writing to Lia Brennan at Northwind at 14:05 on Saturday 17 October 2026, in London, in British English.",
    "now": "2026-10-17T14:05:00+01:00",
    "timeZone": "Europe/London",
    "locale": "en-GB"
  },
  "groups": [
    {
      "group": "me",
      "label": "You",
      "prefix": "me.",
      "own": true,
      "from": "Your details in the app. Never read by a model, never sent to the service."
    },
    {
      "group": "company",
      "label": "Your company",
      "prefix": "company.",
      "own": true,
      "from": "Company details, set by the admin and sent with the team packs. Read-only on this computer."
    },
    {
      "group": "when",
      "label": "Date and time",
      "from": "This computer’s clock and calendar, written the way its language and region settings write them."
    },
    {
      "group": "doing",
      "label": "What you’re doing",
      "from": "Read at the moment the template is used, never kept."
    },
    {
      "group": "them",
      "label": "Who you’re writing to",
      "prefix": "them.",
      "from": "Moxel’s guess, from the conversation on screen, read by the model on this computer. The card shows it, to change."
    }
  ],
  "kinds": [
    {
      "kind": "name",
      "label": "A name",
      "options": [
        {
          "option": "full",
          "label": "Full name"
        },
        {
          "option": "first",
          "label": "First name"
        },
        {
          "option": "last",
          "label": "Last name"
        },
        {
          "option": "initials",
          "label": "Initials"
        },
        {
          "option": "upper",
          "label": "In capitals"
        },
        {
          "option": "lower",
          "label": "In small letters"
        }
      ]
    },
    {
      "kind": "words",
      "label": "Words",
      "options": [
        {
          "option": "first line",
          "label": "The first line"
        },
        {
          "option": "one line",
          "label": "On one line",
          "about": "Its lines joined with commas, as an address is written in a sentence."
        },
        {
          "option": "upper",
          "label": "In capitals"
        },
        {
          "option": "lower",
          "label": "In small letters"
        }
      ]
    },
    {
      "kind": "multiline",
      "label": "Lines",
      "options": [
        {
          "option": "first line",
          "label": "The first line"
        },
        {
          "option": "one line",
          "label": "On one line",
          "about": "Its lines joined with commas, as an address is written in a sentence."
        },
        {
          "option": "upper",
          "label": "In capitals"
        },
        {
          "option": "lower",
          "label": "In small letters"
        }
      ]
    },
    {
      "kind": "date",
      "label": "A date",
      "options": [
        {
          "option": "long",
          "label": "Day, month and year"
        },
        {
          "option": "short",
          "label": "In numbers"
        },
        {
          "option": "iso",
          "label": "Year first, in numbers"
        },
        {
          "option": "weekday",
          "label": "The day’s name"
        },
        {
          "option": "month",
          "label": "The month"
        },
        {
          "option": "year",
          "label": "The year"
        }
      ],
      "day": "Which day: anything a date blank understands, such as tomorrow, next Monday or end of month, or days, weeks, months, years or business days on or back: +30d, -1w, +1m, +1y, +5bd. With two, the second counts from the first. Business days skip the weekend, not public holidays.",
      "pattern": "Its look as a Unicode date pattern in quotes, such as \"EEEE d MMMM\"."
    },
    {
      "kind": "time",
      "label": "A time",
      "options": [],
      "offset": "Which time: +30 minutes, +2 hours.",
      "pattern": "Its look as a Unicode date pattern in quotes, such as \"HH:mm\"."
    }
  ],
  "options": [
    {
      "option": "check",
      "label": "Check it first",
      "about": "The card shows it filled in, to change before it’s typed."
    }
  ],
  "fields": [
    {
      "name": "me.name",
      "group": "me",
      "label": "Your name",
      "short": "Name",
      "symbol": "person",
      "kind": "name",
      "example": "Ned Farrow",
      "options": [
        {
          "option": "full",
          "example": "Ned Farrow"
        },
        {
          "option": "first",
          "example": "Ned"
        },
        {
          "option": "last",
          "example": "Farrow"
        },
        {
          "option": "initials",
          "example": "NF"
        },
        {
          "option": "upper",
          "example": "NED FARROW"
        },
        {
          "option": "lower",
          "example": "ned farrow"
        }
      ],
      "empty": "ask-once",
      "since": "1.0.0"
    },
    {
      "name": "me.first",
      "group": "me",
      "label": "Your first name",
      "short": "First name",
      "symbol": "person",
      "kind": "name",
      "example": "Ned",
      "options": [
        {
          "option": "full",
          "example": "Ned"
        },
        {
          "option": "first",
          "example": "Ned"
        },
        {
          "option": "last",
          "example": "Ned"
        },
        {
          "option": "initials",
          "example": "N"
        },
        {
          "option": "upper",
          "example": "NED"
        },
        {
          "option": "lower",
          "example": "ned"
        }
      ],
      "empty": "ask-once",
      "since": "1.0.0"
    },
    {
      "name": "me.email",
      "group": "me",
      "label": "Your email",
      "short": "Email",
      "symbol": "person",
      "kind": "words",
      "example": "ned@fernhill.example",
      "options": [
        {
          "option": "first line",
          "example": "ned@fernhill.example"
        },
        {
          "option": "one line",
          "example": "ned@fernhill.example"
        },
        {
          "option": "upper",
          "example": "NED@FERNHILL.EXAMPLE"
        },
        {
          "option": "lower",
          "example": "ned@fernhill.example"
        }
      ],
      "empty": "ask-once",
      "since": "1.0.0"
    },
    {
      "name": "me.phone",
      "group": "me",
      "label": "Your phone",
      "short": "Phone",
      "symbol": "person",
      "kind": "words",
      "example": "+44 1632 960123",
      "options": [
        {
          "option": "first line",
          "example": "+44 1632 960123"
        },
        {
          "option": "one line",
          "example": "+44 1632 960123"
        },
        {
          "option": "upper",
          "example": "+44 1632 960123"
        },
        {
          "option": "lower",
          "example": "+44 1632 960123"
        }
      ],
      "empty": "ask-once",
      "since": "1.0.0"
    },
    {
      "name": "me.company",
      "group": "me",
      "label": "Your company",
      "short": "Company",
      "symbol": "person",
      "kind": "words",
      "example": "Fernhill",
      "options": [
        {
          "option": "first line",
          "example": "Fernhill"
        },
        {
          "option": "one line",
          "example": "Fernhill"
        },
        {
          "option": "upper",
          "example": "FERNHILL"
        },
        {
          "option": "lower",
          "example": "fernhill"
        }
      ],
      "empty": "ask-once",
      "since": "1.0.0"
    },
    {
      "name": "me.role",
      "group": "me",
      "label": "Your role",
      "short": "Role",
      "symbol": "person",
      "kind": "words",
      "example": "Head of Support",
      "options": [
        {
          "option": "first line",
          "example": "Head of Support"
        },
        {
          "option": "one line",
          "example": "Head of Support"
        },
        {
          "option": "upper",
          "example": "HEAD OF SUPPORT"
        },
        {
          "option": "lower",
          "example": "head of support"
        }
      ],
      "empty": "ask-once",
      "since": "1.0.0"
    },
    {
      "name": "me.address",
      "group": "me",
      "label": "Your address",
      "short": "Address",
      "symbol": "person",
      "kind": "multiline",
      "example": "4 Mill Lane\nFernhill\nFH1 2AB",
      "options": [
        {
          "option": "first line",
          "example": "4 Mill Lane"
        },
        {
          "option": "one line",
          "example": "4 Mill Lane, Fernhill, FH1 2AB"
        },
        {
          "option": "upper",
          "example": "4 MILL LANE\nFERNHILL\nFH1 2AB"
        },
        {
          "option": "lower",
          "example": "4 mill lane\nfernhill\nfh1 2ab"
        }
      ],
      "empty": "ask-once",
      "since": "1.0.0"
    },
    {
      "name": "me.booking-link",
      "group": "me",
      "label": "Your booking link",
      "short": "Booking link",
      "symbol": "person",
      "kind": "words",
      "example": "https://book.fernhill.example/ned",
      "options": [
        {
          "option": "first line",
          "example": "https://book.fernhill.example/ned"
        },
        {
          "option": "one line",
          "example": "https://book.fernhill.example/ned"
        },
        {
          "option": "upper",
          "example": "HTTPS://BOOK.FERNHILL.EXAMPLE/NED"
        },
        {
          "option": "lower",
          "example": "https://book.fernhill.example/ned"
        }
      ],
      "empty": "ask-once",
      "since": "1.0.0"
    },
    {
      "name": "me.website",
      "group": "me",
      "label": "Your website",
      "short": "Website",
      "symbol": "person",
      "kind": "words",
      "example": "fernhill.example/ned",
      "options": [
        {
          "option": "first line",
          "example": "fernhill.example/ned"
        },
        {
          "option": "one line",
          "example": "fernhill.example/ned"
        },
        {
          "option": "upper",
          "example": "FERNHILL.EXAMPLE/NED"
        },
        {
          "option": "lower",
          "example": "fernhill.example/ned"
        }
      ],
      "empty": "ask-once",
      "since": "1.0.0"
    },
    {
      "name": "me.signature",
      "group": "me",
      "label": "Your signature",
      "short": "Signature",
      "symbol": "person",
      "kind": "multiline",
      "example": "Ned Farrow\nHead of Support, Fernhill",
      "options": [
        {
          "option": "first line",
          "example": "Ned Farrow"
        },
        {
          "option": "one line",
          "example": "Ned Farrow, Head of Support, Fernhill"
        },
        {
          "option": "upper",
          "example": "NED FARROW\nHEAD OF SUPPORT, FERNHILL"
        },
        {
          "option": "lower",
          "example": "ned farrow\nhead of support, fernhill"
        }
      ],
      "empty": "ask-once",
      "since": "1.0.0"
    },
    {
      "name": "company.name",
      "group": "company",
      "label": "Company name",
      "short": "Name",
      "symbol": "building.2",
      "kind": "words",
      "example": "Fernhill",
      "options": [
        {
          "option": "first line",
          "example": "Fernhill"
        },
        {
          "option": "one line",
          "example": "Fernhill"
        },
        {
          "option": "upper",
          "example": "FERNHILL"
        },
        {
          "option": "lower",
          "example": "fernhill"
        }
      ],
      "empty": "nothing",
      "since": "1.0.0"
    },
    {
      "name": "company.address",
      "group": "company",
      "label": "Company address",
      "short": "Address",
      "symbol": "building.2",
      "kind": "multiline",
      "example": "4 Mill Lane\nFernhill\nFH1 2AB",
      "options": [
        {
          "option": "first line",
          "example": "4 Mill Lane"
        },
        {
          "option": "one line",
          "example": "4 Mill Lane, Fernhill, FH1 2AB"
        },
        {
          "option": "upper",
          "example": "4 MILL LANE\nFERNHILL\nFH1 2AB"
        },
        {
          "option": "lower",
          "example": "4 mill lane\nfernhill\nfh1 2ab"
        }
      ],
      "empty": "nothing",
      "since": "1.0.0"
    },
    {
      "name": "company.website",
      "group": "company",
      "label": "Company website",
      "short": "Website",
      "symbol": "building.2",
      "kind": "words",
      "example": "fernhill.example",
      "options": [
        {
          "option": "first line",
          "example": "fernhill.example"
        },
        {
          "option": "one line",
          "example": "fernhill.example"
        },
        {
          "option": "upper",
          "example": "FERNHILL.EXAMPLE"
        },
        {
          "option": "lower",
          "example": "fernhill.example"
        }
      ],
      "empty": "nothing",
      "since": "1.0.0"
    },
    {
      "name": "company.phone",
      "group": "company",
      "label": "Company phone",
      "short": "Phone",
      "symbol": "building.2",
      "kind": "words",
      "example": "+44 1632 960100",
      "options": [
        {
          "option": "first line",
          "example": "+44 1632 960100"
        },
        {
          "option": "one line",
          "example": "+44 1632 960100"
        },
        {
          "option": "upper",
          "example": "+44 1632 960100"
        },
        {
          "option": "lower",
          "example": "+44 1632 960100"
        }
      ],
      "empty": "nothing",
      "since": "1.0.0"
    },
    {
      "name": "company.support-email",
      "group": "company",
      "label": "Company support email",
      "short": "Support email",
      "symbol": "building.2",
      "kind": "words",
      "example": "help@fernhill.example",
      "options": [
        {
          "option": "first line",
          "example": "help@fernhill.example"
        },
        {
          "option": "one line",
          "example": "help@fernhill.example"
        },
        {
          "option": "upper",
          "example": "HELP@FERNHILL.EXAMPLE"
        },
        {
          "option": "lower",
          "example": "help@fernhill.example"
        }
      ],
      "empty": "nothing",
      "since": "1.0.0"
    },
    {
      "name": "date",
      "group": "when",
      "label": "Today",
      "short": "Today",
      "symbol": "calendar",
      "kind": "date",
      "example": "Saturday 17 October",
      "options": [
        {
          "option": "long",
          "example": "17 October 2026"
        },
        {
          "option": "short",
          "example": "17/10/2026"
        },
        {
          "option": "iso",
          "example": "2026-10-17"
        },
        {
          "option": "weekday",
          "example": "Saturday"
        },
        {
          "option": "month",
          "example": "October"
        },
        {
          "option": "year",
          "example": "2026"
        },
        {
          "option": "tomorrow",
          "example": "Sunday 18 October"
        },
        {
          "option": "next Monday",
          "example": "Monday 19 October"
        },
        {
          "option": "+5 business days",
          "example": "Friday 23 October"
        },
        {
          "option": "+30d",
          "example": "Monday 16 November"
        },
        {
          "option": "-1w",
          "example": "Saturday 10 October"
        },
        {
          "option": "+1m",
          "example": "Tuesday 17 November"
        },
        {
          "option": "end of month",
          "example": "Saturday 31 October"
        },
        {
          "option": "\"d MMM\"",
          "example": "17 Oct"
        }
      ],
      "empty": "never",
      "since": "1.0.0"
    },
    {
      "name": "time",
      "group": "when",
      "label": "Time now",
      "short": "Time now",
      "symbol": "clock",
      "kind": "time",
      "example": "14:05",
      "options": [
        {
          "option": "+30 minutes",
          "example": "14:35"
        },
        {
          "option": "+2 hours",
          "example": "16:05"
        },
        {
          "option": "\"HH:mm\"",
          "example": "14:05"
        }
      ],
      "empty": "never",
      "since": "1.0.0"
    },
    {
      "name": "clipboard",
      "group": "doing",
      "label": "What you’ve copied",
      "short": "What you’ve copied",
      "symbol": "doc.on.clipboard",
      "kind": "multiline",
      "example": "Order 4471\nhttps://fernhill.example/orders/4471",
      "options": [
        {
          "option": "first line",
          "example": "Order 4471"
        },
        {
          "option": "one line",
          "example": "Order 4471, https://fernhill.example/orders/4471"
        },
        {
          "option": "upper",
          "example": "ORDER 4471\nHTTPS://FERNHILL.EXAMPLE/ORDERS/4471"
        },
        {
          "option": "lower",
          "example": "order 4471\nhttps://fernhill.example/orders/4471"
        }
      ],
      "empty": "nothing",
      "since": "1.0.0"
    },
    {
      "name": "selection",
      "group": "doing",
      "label": "What’s selected",
      "short": "What’s selected",
      "symbol": "text.cursor",
      "kind": "multiline",
      "example": "Thanks for waiting",
      "options": [
        {
          "option": "first line",
          "example": "Thanks for waiting"
        },
        {
          "option": "one line",
          "example": "Thanks for waiting"
        },
        {
          "option": "upper",
          "example": "THANKS FOR WAITING"
        },
        {
          "option": "lower",
          "example": "thanks for waiting"
        }
      ],
      "empty": "nothing",
      "since": "1.0.0"
    },
    {
      "name": "screen",
      "group": "doing",
      "label": "Text around the field",
      "short": "Text around the field",
      "symbol": "macwindow",
      "kind": "multiline",
      "example": "Hi Ned,\nMy refund for order 4471 hasn’t arrived.\nLia",
      "options": [
        {
          "option": "first line",
          "example": "Hi Ned,"
        },
        {
          "option": "one line",
          "example": "Hi Ned, My refund for order 4471 hasn’t arrived. Lia"
        },
        {
          "option": "upper",
          "example": "HI NED,\nMY REFUND FOR ORDER 4471 HASN’T ARRIVED.\nLIA"
        },
        {
          "option": "lower",
          "example": "hi ned,\nmy refund for order 4471 hasn’t arrived.\nlia"
        }
      ],
      "empty": "nothing",
      "since": "1.0.0",
      "needs": {
        "setting": "around-the-field"
      }
    },
    {
      "name": "them.first",
      "group": "them",
      "label": "Their first name",
      "short": "First name",
      "symbol": "bubble.left",
      "kind": "name",
      "example": "Lia",
      "options": [
        {
          "option": "full",
          "example": "Lia"
        },
        {
          "option": "first",
          "example": "Lia"
        },
        {
          "option": "last",
          "example": "Lia"
        },
        {
          "option": "initials",
          "example": "L"
        },
        {
          "option": "upper",
          "example": "LIA"
        },
        {
          "option": "lower",
          "example": "lia"
        }
      ],
      "empty": "ask",
      "since": "1.0.0",
      "needs": {
        "permission": "screen-recording",
        "setting": "around-the-field"
      }
    },
    {
      "name": "them.name",
      "group": "them",
      "label": "Their name",
      "short": "Name",
      "symbol": "bubble.left",
      "kind": "name",
      "example": "Lia Brennan",
      "options": [
        {
          "option": "full",
          "example": "Lia Brennan"
        },
        {
          "option": "first",
          "example": "Lia"
        },
        {
          "option": "last",
          "example": "Brennan"
        },
        {
          "option": "initials",
          "example": "LB"
        },
        {
          "option": "upper",
          "example": "LIA BRENNAN"
        },
        {
          "option": "lower",
          "example": "lia brennan"
        }
      ],
      "empty": "ask",
      "since": "1.0.0",
      "needs": {
        "permission": "screen-recording",
        "setting": "around-the-field"
      }
    },
    {
      "name": "them.company",
      "group": "them",
      "label": "Their company",
      "short": "Company",
      "symbol": "bubble.left",
      "kind": "words",
      "example": "Northwind",
      "options": [
        {
          "option": "first line",
          "example": "Northwind"
        },
        {
          "option": "one line",
          "example": "Northwind"
        },
        {
          "option": "upper",
          "example": "NORTHWIND"
        },
        {
          "option": "lower",
          "example": "northwind"
        }
      ],
      "empty": "ask",
      "since": "1.0.0",
      "needs": {
        "permission": "screen-recording",
        "setting": "around-the-field"
      }
    }
  ]
})json";
}

}  // namespace moxel
