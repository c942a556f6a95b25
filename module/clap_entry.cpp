// The CLAP module's one export: the plug-in's entry record.

#include "clap-abi/clap/clap.h"
#include "mosswork-clap/entry.h"

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry{
    CLAP_VERSION_INIT,
    &mosswork::entry_init,
    &mosswork::entry_deinit,
    &mosswork::entry_get_factory,
};
