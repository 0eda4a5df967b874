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
    servicesFlags?: string[];
    settings?: Record<string, string>;
  },
): Promise<LocalApp>;
export interface TextedCode {
  mobile_number: string;
  code: string;
  at: string;
}
export function textedCodes(outbox: string, mobileNumber: string): TextedCode[];
export interface TextedInvitation {
  mobile_number: string;
  text: string;
  invitation_id: number;
  at: string;
}
export function textedInvitations(outbox: string, mobileNumber: string): TextedInvitation[];
export function eventually<T>(probe: () => T | undefined | Promise<T | undefined>, what: string, timeoutMs?: number): Promise<T>;
export function nextCode(outbox: string, mobileNumber: string, before: number, timeoutMs?: number): Promise<string>;
export function callServices(
  baseUrl: string,
  method: string,
  route: string,
  options?: { body?: unknown; token?: string; headers?: Record<string, string> },
): Promise<unknown>;
export interface TokenSet {
  access_token: string;
  expires_in: number;
  refresh_token: string;
}
export function signInWithCode(
  services: { url: string; outbox: string },
  mobileNumber: string,
  headers?: Record<string, string>,
): Promise<TokenSet>;
export function createAccount(
  services: { url: string; outbox: string },
  mobileNumber: string,
  firstName: string,
  lastName: string,
): Promise<TokenSet>;
