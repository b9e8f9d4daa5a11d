// Identifiers of the window's own resources, shared by its resource script and its code.
#pragma once

#define PALVO_LOGO_RESOURCE 101
