// Work that must run shortly after the network returns (changes made while offline).

type Task = () => void | Promise<void>;
const tasks = new Set<Task>();

export function registerReconnectSync(task: Task): () => void {
  tasks.add(task);
  return () => tasks.delete(task);
}

export function runReconnectSync(): void {
  for (const task of tasks) void Promise.resolve().then(task).catch(() => undefined);
}
