# Jaro-Winkler of R's stringdist over the same surname pairs as BM_CRStrCmp in StrCmpBench.cpp,
# one thread, for comparing our comparator's speed with it. Not part of CI (it needs the Debian
# package r-cran-stringdist). Run from the source tree:
#   Rscript bench/strcmp/stringdist_jw.R [bench/strcmp/StrCmpBench.cpp]
suppressPackageStartupMessages(library(stringdist))

args <- commandArgs(trailingOnly = TRUE)
source_file <- if (length(args) > 0) args[1] else "bench/strcmp/StrCmpBench.cpp"

# The names are read from the benchmark itself, so both time the same pairs.
text <- paste(readLines(source_file, warn = FALSE), collapse = "\n")
block <- regmatches(text, regexpr("kNames\\[\\] = \\{[^}]*\\}", text))
names <- gsub("\"", "", regmatches(block, gregexpr("\"[^\"]*\"", block))[[1]])
n <- length(names)

# Every name against its neighbour and against the name 37 places further on, as the benchmark.
idx <- seq_len(n)
first <- c(rbind(names, names))
second <- c(rbind(names[(idx %% n) + 1], names[((idx + 36) %% n) + 1]))

# One call over many pairs: its per-call cost does not count, the fastest way to use it.
repeats <- 20000
a <- rep(first, repeats)
b <- rep(second, repeats)
pairs <- length(a)

for (use_bytes in c(FALSE, TRUE)) {
  best <- Inf
  for (run in 1:5) {
    elapsed <- system.time(stringdist(a, b, method = "jw", p = 0.1, nthread = 1, useBytes = use_bytes))[["elapsed"]]
    best <- min(best, elapsed)
  }
  cat(sprintf("stringdist jw (useBytes=%s): %d pairs, best of 5: %.3f s, %.1f ns/pair, %.2fM pairs/s\n",
              use_bytes, pairs, best, 1e9 * best / pairs, pairs / best / 1e6))
}
