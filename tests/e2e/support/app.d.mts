import type { IncomingMessage, ServerResponse } from 'node:http';
import type { LocalServices } from './processes.mjs';

export interface LocalApp {
  services: LocalServices;
  appUrl: string;
  stop: () => Promise<void>;
}
export function startApp(
  artifacts: string,
  options?: {
    prefix?: string;
    serve?: {
      transformIndex?: (html: string) => string;
      onRequest?: (request: IncomingMessage, response: ServerResponse) => boolean;
    };
  },
): Promise<LocalApp>;
export interface TextedCode {
  mobile_number: string;
  code: string;
  at: string;
}
export function textedCodes(outbox: string, mobileNumber: string): TextedCode[];
