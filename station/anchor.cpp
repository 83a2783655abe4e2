// station window sources land here
namespace station_anchor { int anchor = 0; }
