# Fuzz targets of the readers of outside input: each replays its corpus as a ctest entry, and
# builds as a libFuzzer program too in a PM_FUZZ build (tools/fuzz).
add_subdirectory(fuzz)
