#include "gtk/run.h"

int main(int argc, char** argv) {
  // argv goes to GApplication only, which turns URL arguments into "open" requests.
  rirozu::gtk::run(argc, argv);
}
