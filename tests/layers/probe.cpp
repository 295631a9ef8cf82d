// Compiled by the layer probes against one layer's include root: includes the header named by
// VEMTOR_PROBE_HEADER, which compiles only when the layer may see it.
#include VEMTOR_PROBE_HEADER
