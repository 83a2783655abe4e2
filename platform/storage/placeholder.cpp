// placeholder until the layer lands
namespace placeholder_storage { int anchor = 0; }
