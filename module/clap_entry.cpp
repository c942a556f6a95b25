// The CLAP module's one export: the entry record over korvo-7b's description.

#include "clap-abi/clap/clap.h"
#include "mosswork-clap/entry.h"
#include "product/plugin/description.h"

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = mosswork::ProductEntry<korvo::product>::entry;
