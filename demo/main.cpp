// The demo program; LB_MATERIAL_FOLDER names its material set.
#include "demo/demo.h"

int main() {
  demo::materialFolder = LB_MATERIAL_FOLDER;
  return demo::Main();
}
