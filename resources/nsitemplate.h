// Resource identifiers of the built-in installer script templates, read by
// the resource script and by the program alike.
#pragma once

#define IDR_NSI_TEMPLATE 103
#define IDR_NET_NSI_TEMPLATE 104
