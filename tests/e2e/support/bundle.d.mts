import type { IncomingMessage, ServerResponse } from 'node:http';

export function settingsFor(servicesUrl: string): string;
export function buildBundle(work: string, servicesUrl: string, settings?: Record<string, string>): string;
export function serveBundle(
  root: string,
  options?: {
    transformIndex?: (html: string) => string;
    onRequest?: (request: IncomingMessage, response: ServerResponse) => boolean;
  },
): Promise<{ url: string; close: () => Promise<void> }>;
