import type { ChildProcess } from 'node:child_process';
import type { Writable } from 'node:stream';

export const repo: string;
export function builtBinary(variable: string, builds: string[], what: string): string;
export function servicesBinary(): string;
export function freePort(): Promise<number>;
export function stopChild(child: ChildProcess | undefined, signal?: NodeJS.Signals): Promise<void>;
export interface LocalServices {
  child: ChildProcess;
  url: string;
  outbox: string;
  dataDir: string;
  stop: () => Promise<void>;
}
export function startServices(work: string, log: Writable, options?: { binary?: string; flags?: string[] }): Promise<LocalServices>;
