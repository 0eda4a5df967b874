/** How long closing the window or signing out waits for the services before going ahead without them. */
export const SERVICE_WAIT_CAP_MS = 3000;

/** Resolves once `work` settles or `ms` have passed, whichever comes first; never rejects. */
export function waitAtMost(work: Promise<unknown>, ms: number = SERVICE_WAIT_CAP_MS): Promise<void> {
  return new Promise<void>((resolve) => {
    const timer = setTimeout(resolve, ms);
    const done = () => {
      clearTimeout(timer);
      resolve();
    };
    work.then(done, done);
  });
}
