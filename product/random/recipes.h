#pragma once

// One recipe per sound category. Each draws its character values first, then
// works through its steps in a fixed order, and ends by writing Layer Level.

#include "product/random/patch_builder.h"

namespace korvo::recipe {

void bass(PatchBuilder& b);
void pluck(PatchBuilder& b);
void brass(PatchBuilder& b);
void lead(PatchBuilder& b);
void pad(PatchBuilder& b);
void keys(PatchBuilder& b);
void bell(PatchBuilder& b);
void poly(PatchBuilder& b);
void string(PatchBuilder& b);
void fx(PatchBuilder& b);
void arp(PatchBuilder& b);

}  // namespace korvo::recipe
