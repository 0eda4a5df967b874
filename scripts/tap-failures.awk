# Prints "failure: <test>: <error>" for each failed test of a node:test TAP report (suites skipped).
/^ *not ok / { name = $0; sub(/^ *not ok [0-9]+ - /, "", name); block = 0; next }
block { line = $0; sub(/^ */, "", line); print "failure: " name ": " substr(line, 1, 400); name = ""; block = 0; next }
name != "" && /^ *error: / {
  line = $0; sub(/^ *error: /, "", line)
  if (line ~ /^[|>]-?$/) { block = 1; next }
  print "failure: " name ": " substr(line, 1, 400); name = ""
}
/^ *type: .suite./ { name = "" }
