# The timing helpers of the benchmark scripts, which source this file from
# the top of the repository.
now() { date +%s.%N; }
# Seconds since a time now gave, divided by a count (1 unless given).
since() { awk -v a="$(now)" -v b="$1" -v n="${2:-1}" 'BEGIN { printf "%.5f", (a - b) / n }'; }
# The first figure over the second, to four significant digits.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4g", a / b }'; }
# The smaller of a figure and the best so far (empty at first).
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }
