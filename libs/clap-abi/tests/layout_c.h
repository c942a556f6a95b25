#pragma once

#include "clap-abi/clap/clap.h"

CLAP_ABI_EXTERN_C_BEGIN

struct clap_abi_layout_row {
  const char *name;
  size_t size;
  size_t align;
};

const struct clap_abi_layout_row *clap_abi_c_layout(size_t *count);
void clap_abi_c_param_value(clap_event_param_value_t *out, clap_id id, double value);

CLAP_ABI_EXTERN_C_END
