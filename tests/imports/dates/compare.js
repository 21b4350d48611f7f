// Reads the program's date writings (JSON on standard input: [{format, pattern, seconds,
// written}, …]) and compares each with moment's writing of the same instant in UTC.
const moment = require("moment");
// Formats whose writings may differ in letter case only: moment's "a" is a lower-case am/pm,
// and ICU's patterns have no lower-case day period.
const caseOnly = new Set(["h a"]);
let input = "";
process.stdin.on("data", (chunk) => (input += chunk));
process.stdin.on("end", () => {
  const rows = JSON.parse(input);
  let failures = 0;
  if (rows.length < 20) {
    console.log(`expected the formats at two instants, got ${rows.length} rows`);
    failures++;
  }
  for (const row of rows) {
    const theirs = moment.utc(row.seconds * 1000).locale("en").format(row.format);
    const same = caseOnly.has(row.format)
      ? theirs.toLowerCase() === row.written.toLowerCase()
      : theirs === row.written;
    if (!same) {
      console.log(`${row.format} as ${row.pattern}: ours "${row.written}", moment "${theirs}"`);
      failures++;
    }
  }
  console.log(failures === 0 ? `all ${rows.length} writings agree` : `${failures} writings differ`);
  process.exit(failures === 0 ? 0 : 1);
});
