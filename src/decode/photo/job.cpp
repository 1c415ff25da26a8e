// The one-call readers' job and entry; see job.h.
#include "decode/photo/job.h"

void PhotoJob::Run() {
  if (file.Read(&bytes)) decoded = Decode();
}

int DecodeOnWorker(const std::shared_ptr<PhotoJob>& job, FILE* file, PictureStore* store, HWND window,
                   const Settings* settings, const char* path) {
  job->path = path ? path : "";
  if (!job->file.Open(file, job->path.c_str())) return 1;
  if (!RunDecodeJob(job, window)) return 0;
  if (!job->decoded) return 1;
  return StoreDecodedPicture(job->picture, store, window, settings, job->path.c_str());
}
