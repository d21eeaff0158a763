#pragma once

namespace rirozu::gtk {

// Chooses software-friendly renderers on machines without a GPU render node. Call before GTK or WebKit start;
// variables already set in the environment win.
void chooseRendererForThisMachine();

}  // namespace rirozu::gtk
