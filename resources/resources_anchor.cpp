// The resource library needs one source of its own; the resources are compiled in beside it.
namespace station_resources_anchor {
int anchor = 0;
}
