#include "orven/context.hpp"

namespace orven {

std::string_view global_interface_script() {
  static constexpr std::string_view script = R"js((function () {
  'use strict';
  var bridge = window.__ORVEN_BRIDGE__;
  function invoke(cmd, args) { return bridge.invoke(cmd, args); }
  Object.defineProperty(window, '__ORVEN__', {
    value: Object.freeze({ core: Object.freeze({ invoke: invoke }) })
  });
})();
)js";
  return script;
}

}  // namespace orven
