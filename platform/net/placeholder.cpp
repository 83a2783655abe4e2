// placeholder until the layer lands
namespace placeholder_net { int anchor = 0; }
