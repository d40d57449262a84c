// Resource identifiers of the program.
#pragma once

#define IDI_VANTREL 1
#define IDI_BROWSE 2
