// Test hook of the country service.
#include "platform/headless/nls_hooks.h"

#include "platform/headless/hooks.h"

namespace {

// Keeps one injected country answer in static state, where a null answer is remembered as a
// failure; the pointer handed out refers to that state and changes with the next set or clear.
struct NlsHook {
    bool active = false;
    bool fail = false;
    CountryInfo info = {};
};
NlsHook hook;

} // namespace

void headless_nls_set(const CountryInfo *info)
{
    headless_install();
    hook.active = true;
    hook.fail = info == nullptr;
    hook.info = info ? *info : CountryInfo{};
}

void headless_nls_clear()
{
    hook = NlsHook{};
}

bool headless_nls_injected(const CountryInfo **info)
{
    if (!hook.active)
        return false;
    *info = hook.fail ? nullptr : &hook.info;
    return true;
}
