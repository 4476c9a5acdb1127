# A short bounded run of every fuzzer in fuzz/ (built with clang into this build's fuzz/
# directory by scripts/fuzz.sh): the corpus, regression inputs included, is replayed and a
# few thousand new inputs are tried from a fixed seed. Skipped when clang is not installed.
add_test(NAME fuzz_smoke
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/fuzz.sh ${CMAKE_BINARY_DIR}/fuzz smoke 2000)
set_tests_properties(fuzz_smoke PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900)
