/*
 * Checks a password against PAM on a worker thread and signals the end of the check through an
 * eventfd. Start launches the thread, which runs Authenticate; PAM calls back into Converse for
 * the password, and the thread then writes to the eventfd. Finish joins the thread before it reads
 * accepted_, so that plain bool needs no lock. Each Start needs a Finish before the next one,
 * because assigning to a std::thread that is still joinable ends the process.
 */
#include "platform/lock/pam_check.h"

#include <pwd.h>
#include <security/pam_appl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr char kService[] = "pivora";

// PAM asks; the hidden prompt gets the password, messages get nothing.
int Converse(int count, const pam_message** messages, pam_response** responses, void* data) {
  if (count <= 0 || count > PAM_MAX_NUM_MSG) return PAM_CONV_ERR;
  // Zeroed, so that the entry for a plain message keeps a null resp. On success PAM takes over the
  // array and frees it.
  auto* answers = static_cast<pam_response*>(std::calloc(count, sizeof(pam_response)));
  if (!answers) return PAM_BUF_ERR;
  for (int i = 0; i < count; ++i) {
    switch (messages[i]->msg_style) {
      case PAM_PROMPT_ECHO_OFF:
      case PAM_PROMPT_ECHO_ON:
        // A heap copy for each prompt, because PAM frees resp itself.
        answers[i].resp = strdup(static_cast<const char*>(data));
        if (!answers[i].resp) {
          for (int j = 0; j < i; ++j)
            if (answers[j].resp) {
              explicit_bzero(answers[j].resp, std::strlen(answers[j].resp));
              std::free(answers[j].resp);
            }
          std::free(answers);
          return PAM_BUF_ERR;
        }
        break;
      case PAM_ERROR_MSG:
      case PAM_TEXT_INFO:
        break;
      default:
        std::free(answers);
        return PAM_CONV_ERR;
    }
  }
  *responses = answers;
  return PAM_SUCCESS;
}

bool Authenticate(const char* password) {
  const passwd* user = getpwuid(getuid());
  if (!user || !user->pw_name) return false;
  const pam_conv conversation{&Converse, const_cast<char*>(password)};
  pam_handle_t* handle = nullptr;
  if (pam_start(kService, user->pw_name, &conversation, &handle) != PAM_SUCCESS) return false;
  int status = pam_authenticate(handle, 0);
  // The right password is not enough: an expired or barred account is refused here.
  if (status == PAM_SUCCESS) status = pam_acct_mgmt(handle, 0);
  pam_end(handle, status);
  return status == PAM_SUCCESS;
}

}  // namespace

std::string MissingPamServiceFile() {
  const char* wrapper = std::getenv("PAM_WRAPPER");
  const char* dir = std::getenv("PAM_WRAPPER_SERVICE_DIR");
  std::string path = "/etc/pam.d/";
  if (wrapper && std::strcmp(wrapper, "1") == 0 && dir && *dir) path = std::string(dir) + "/";
  path += kService;
  return access(path.c_str(), R_OK) == 0 ? std::string() : path;
}

// Non-blocking, so that the read in Finish returns at once when the counter is zero.
PamCheck::PamCheck() { doneFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

PamCheck::~PamCheck() {
  if (thread_.joinable()) thread_.join();
  if (doneFd_ >= 0) close(doneFd_);
}

void PamCheck::Start(const char* password) {
  running_ = true;
  accepted_ = false;
  thread_ = std::thread([this, password] {
    accepted_ = Authenticate(password);
    const uint64_t one = 1;
    if (write(doneFd_, &one, sizeof one) < 0) {
      // The counter cannot overflow at one write per check.
    }
  });
}

bool PamCheck::Finish() {
  if (thread_.joinable()) thread_.join();
  uint64_t count = 0;
  // Reading sets the counter back to zero, so the descriptor stays unreadable until the next check
  // ends.
  if (read(doneFd_, &count, sizeof count) < 0) {
    // Nothing was pending: the join above already waited for the answer.
  }
  running_ = false;
  return accepted_;
}
