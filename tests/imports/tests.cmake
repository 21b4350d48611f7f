# Other snippet programs' exports read into templates with a report, the text replacements
# export, and the converters' oracles (plistlib, PyYAML, Python's csv, glibc's strftime, and
# npm's moment for Text Blaze's date formats).
moxel_test_area(imports LABELS templateimport)
