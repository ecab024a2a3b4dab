// Test hook of the country service: a fixed answer (or a failure) instead of the locale.
#pragma once

#include "platform/nls.h"

// From now on nls_get_ctry_info returns a copy of `info`; with a null `info` it fails as
// for a locale that cannot be read.
void headless_nls_set(const CountryInfo *info);
// Back to the locale of the environment.
void headless_nls_clear();

// For the country service: true when an answer is injected; `*info` is then the answer,
// or null for an injected failure.
bool headless_nls_injected(const CountryInfo **info);
