// The password check through PAM (service "pivora": pam_authenticate, then
// pam_acct_mgmt, for the user running the lock). It runs on a thread of its
// own so that the lock keeps drawing during PAM's delays; its end makes a
// descriptor readable.
#pragma once

#include <string>
#include <thread>

// The service file PAM would read; empty when it exists. Under pam_wrapper
// it is looked for in PAM_WRAPPER_SERVICE_DIR.
std::string MissingPamServiceFile();

class PamCheck {
 public:
  PamCheck();
  ~PamCheck();
  bool ok() const { return doneFd_ >= 0; }
  // password stays valid and unchanged until Finish.
  void Start(const char* password);
  bool running() const { return running_; }
  // Readable once the check is over.
  int fd() const { return doneFd_; }
  // Joins the thread: true when PAM accepted the password.
  bool Finish();

 private:
  std::thread thread_;
  int doneFd_ = -1;
  bool running_ = false;
  bool accepted_ = false;
};
