#pragma once
// `trevo-db init-demo URL [--invoices N] [--seed S] [--force]`: creates the
// schema and a deterministic demo data set. Returns the process exit status.
namespace trevo::tools {

int initDemoMain(int argc, char** argv);

}  // namespace trevo::tools
