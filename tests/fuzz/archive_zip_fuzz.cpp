// libFuzzer target of the ZIP reader (built with MERVO_LIBFUZZER; empty otherwise).
#include "fuzz/archive_fuzz.h"

#ifdef MERVO_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return archive_fuzz_one(ARC_KIND_ZIP, data, size);
}
#endif
